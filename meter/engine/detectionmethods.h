#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class SerialPorts;
class TopLevelWindows;
class NetworkInterfaces;
class NetworkConnections;
}  // namespace platform

namespace meter {

struct MeterSettings;
struct MeterServices;

// One sign of a connection, asked once a second: is it there now?
class DetectionMethod {
public:
    virtual ~DetectionMethod() = default;
    virtual bool present() = 0;
};

// The modem's carrier line on the chosen port.
class CarrierMethod final : public DetectionMethod {
public:
    CarrierMethod(platform::SerialPorts& ports, int portIndex) : ports_(ports), port_(portIndex) {}
    bool present() override;

private:
    platform::SerialPorts& ports_;
    int port_;
};

// A sign that always holds: no carrier test, or no trigger window needed.
class AlwaysPresent final : public DetectionMethod {
public:
    bool present() override { return true; }
};

// A dialer's window, found by its title (or the second trigger's).
class WindowTitleMethod final : public DetectionMethod {
public:
    WindowTitleMethod(platform::TopLevelWindows& windows, std::string title, std::string title2)
        : windows_(windows), title_(std::move(title)), title2_(std::move(title2)) {}
    bool present() override;

private:
    platform::TopLevelWindows& windows_;
    std::string title_;
    std::string title2_;
};

// A network interface that is up and running ("<interface NAME>").
class InterfaceMethod final : public DetectionMethod {
public:
    InterfaceMethod(platform::NetworkInterfaces* interfaces, std::string name)
        : interfaces_(interfaces), name_(std::move(name)) {}
    bool present() override;

private:
    platform::NetworkInterfaces* interfaces_;  // null: none is ever up
    std::string name_;
};

// An active NetworkManager connection of a given name ("<connection NAME>").
class ConnectionMethod final : public DetectionMethod {
public:
    ConnectionMethod(platform::NetworkConnections* connections, std::string name)
        : connections_(connections), name_(std::move(name)) {}
    bool present() override;

private:
    platform::NetworkConnections* connections_;  // null: none is ever active
    std::string name_;
};

// What the settings ask detection to watch, built once from them: the line
// (the carrier, or whatever stands in for it) and the trigger (the dialer's
// window, or whatever stands in for it).
struct DetectionMethods {
    std::unique_ptr<DetectionMethod> line;
    std::unique_ptr<DetectionMethod> trigger;
    // The line is the modem's carrier: its rise is shown ("Carrier ON...").
    bool showsCarrier = false;
    // The interface whose address the seek takes ("": the usual choice).
    std::string addressInterface;
};

DetectionMethods BuildDetectionMethods(const MeterSettings& settings,
                                       const MeterServices& services);

// A trigger that names a network link rather than a window title: the kind of
// link ("interface", "connection") and its name. Nullopt for any other trigger.
struct LinkTrigger {
    std::string kind;
    std::string name;
};
std::optional<LinkTrigger> ParseLinkTrigger(const std::string& trigger);

// The interface NAME of a trigger "<interface NAME>"; nullopt for any other
// trigger. Such a trigger means: a session runs while that network interface is
// up and running. It stands in for the carrier and the window tests both.
std::optional<std::string> InterfaceTriggerName(const std::string& trigger);

// Whether detection reads the modem's carrier line: CarrierDetect is on and the
// trigger names no network link (which stands in for the carrier).
bool ReadsCarrierLine(const MeterSettings& settings);

// The trigger texts of the network links present now, for a trigger list to
// offer after the dialer titles: "<interface ppp0>", ..., then
// "<connection NAME>" for each connection NetworkManager knows. Empty without any.
std::vector<std::string> LinkTriggerTitles(const MeterServices& services);

}  // namespace meter
