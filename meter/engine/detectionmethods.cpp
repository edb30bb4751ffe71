/*
 * Turns the trigger and carrier settings into two objects, line and trigger, that answer present()
 * when asked. The trigger text is first tried as a network link, "<KIND NAME>"; a link supplies
 * both objects, and otherwise CarrierDetect decides the line and the window titles the trigger.
 * One table of link kinds serves both the parser and the builder. The objects hold references or
 * pointers to the services, which must outlive them.
 */
#include "meter/engine/detectionmethods.h"

#include <algorithm>
#include <functional>

#include "meter/engine/meterservices.h"
#include "meter/engine/metersettings.h"
#include "platform/networkconnections.h"
#include "platform/networkinterfaces.h"
#include "platform/serial.h"
#include "platform/toplevelwindows.h"

namespace meter {

bool CarrierMethod::present() {
    return ports_.carrierDetect(port_);
}

bool WindowTitleMethod::present() {
    return windows_.findWindow(title_) || windows_.findWindow(title2_);
}

bool InterfaceMethod::present() {
    return interfaces_ != nullptr && platform::InterfaceRunning(*interfaces_, name_);
}

bool ConnectionMethod::present() {
    if (connections_ == nullptr) {
        return false;
    }
    const auto active = connections_->activeConnections();
    // The whole name must match, case included.
    return std::find(active.begin(), active.end(), name_) != active.end();
}

namespace {

// A network link that stands in for the carrier and the window tests both: the
// trigger text "<KIND NAME>" and what a session of it is.
struct LinkKind {
    const char* kind;
    // Whether `name` can name such a link.
    bool (*validName)(const std::string& name);
    std::function<std::unique_ptr<DetectionMethod>(const MeterServices&, const std::string&)> make;
    // The seek takes the address of the link itself.
    bool addressOfLink;
};

bool KernelInterfaceName(const std::string& name) {
    // 1 to 15 characters, no blank or slash.
    return !name.empty() && name.size() <= 15 && name.find_first_of(" /\t") == std::string::npos;
}

// Blanks are allowed here, unlike in an interface name, because the parser splits at the first
// blank only.
bool ConnectionName(const std::string& name) {
    return !name.empty() && name.find_first_of("\n\r") == std::string::npos;
}

// A kind's text must hold no blank, or the parser could not match it.
const LinkKind kLinkKinds[] = {
    {"interface", KernelInterfaceName,
     [](const MeterServices& s, const std::string& name) {
         return std::make_unique<InterfaceMethod>(s.interfaces, name);
     },
     true},
    {"connection", ConnectionName,
     [](const MeterServices& s, const std::string& name) {
         return std::make_unique<ConnectionMethod>(s.connections, name);
     },
     false},
};

const LinkKind* KindOf(const std::string& kind) {
    for (const LinkKind& k : kLinkKinds) {
        if (kind == k.kind) {
            return &k;
        }
    }
    return nullptr;
}

}  // namespace

// "<connection Home Net>" gives kind "connection" and name "Home Net". "<None>" has no blank and
// so is no link.
std::optional<LinkTrigger> ParseLinkTrigger(const std::string& trigger) {
    if (!trigger.starts_with("<") || !trigger.ends_with(">")) {
        return std::nullopt;
    }
    // The first and last characters differ, so the text has at least two here and size() - 2
    // cannot wrap.
    const std::string inside = trigger.substr(1, trigger.size() - 2);
    const auto blank = inside.find(' ');
    if (blank == std::string::npos) {
        return std::nullopt;
    }
    LinkTrigger link{inside.substr(0, blank), inside.substr(blank + 1)};
    const LinkKind* kind = KindOf(link.kind);
    // An unknown kind is no error: the caller then takes the whole text as a window title.
    // "<interface  ppp0>" with two blanks fails too, as its name would begin with a blank.
    if (kind == nullptr || !kind->validName(link.name)) {
        return std::nullopt;
    }
    return link;
}

std::optional<std::string> InterfaceTriggerName(const std::string& trigger) {
    const auto link = ParseLinkTrigger(trigger);
    if (!link || link->kind != "interface") {
        return std::nullopt;
    }
    return link->name;
}

bool ReadsCarrierLine(const MeterSettings& settings) {
    return settings.CarrierDetect == 1 && !ParseLinkTrigger(settings.Trigger);
}

DetectionMethods BuildDetectionMethods(const MeterSettings& s, const MeterServices& services) {
    DetectionMethods m;
    // Tested before CarrierDetect, so a link leaves showsCarrier false even with CarrierDetect 1.
    // A parsed link has a kind from the table, so the KindOf lookup below cannot give null.
    if (const auto link = ParseLinkTrigger(s.Trigger)) {
        // The link being there is the sign of the connection, whatever
        // CarrierDetect says, and the trigger both.
        const LinkKind& kind = *KindOf(link->kind);
        m.line = kind.make(services, link->name);
        // A second object for the same link, since line and trigger each own theirs.
        m.trigger = kind.make(services, link->name);
        if (kind.addressOfLink) {
            m.addressInterface = link->name;
        }
        return m;
    }
    if (s.CarrierDetect == 1) {
        // The port is fixed when the method is built; a newly chosen port takes effect only with a
        // rebuild.
        m.line = std::make_unique<CarrierMethod>(services.serial, s.portIndex);
        m.showsCarrier = true;
    } else {
        m.line = std::make_unique<AlwaysPresent>();
    }
    if (s.Trigger == "<None>") {
        m.trigger = std::make_unique<AlwaysPresent>();
    } else {
        m.trigger = std::make_unique<WindowTitleMethod>(services.topWindows, s.Trigger, s.Trigger2);
    }
    return m;
}

std::vector<std::string> LinkTriggerTitles(const MeterServices& services) {
    std::vector<std::string> titles;
    if (services.interfaces != nullptr) {
        for (const std::string& name : platform::TriggerInterfaceNames(*services.interfaces)) {
            titles.push_back("<interface " + name + ">");
        }
    }
    if (services.connections != nullptr && services.connections->available()) {
        for (const std::string& name : services.connections->knownConnections()) {
            // Offers only names the parser accepts, so that a chosen title reads back as a link.
            if (ConnectionName(name)) {
                titles.push_back("<connection " + name + ">");
            }
        }
    }
    return titles;
}

}  // namespace meter
