#pragma once

#include <string>
#include <vector>

#include "platform/networkconnections.h"

namespace platform {

// Connections of a connection manager that a test sets and edits.
class SimulatedNetworkConnections final : public NetworkConnections {
public:
    bool available() override { return answering; }
    std::vector<std::string> activeConnections() override { return answering ? active : none(); }
    std::vector<std::string> knownConnections() override { return answering ? known : none(); }

    bool answering = true;
    std::vector<std::string> active;
    std::vector<std::string> known;

private:
    static std::vector<std::string> none() { return {}; }
};

}  // namespace platform
