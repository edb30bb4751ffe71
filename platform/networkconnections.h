#pragma once

#include <string>
#include <vector>

namespace platform {

// The network connections a connection manager (NetworkManager) keeps: the ones
// it knows by name and the ones active now, as it last said. A face follows the
// manager's signals; asking costs no round trip.
class NetworkConnections {
public:
    virtual ~NetworkConnections() = default;
    // Whether the manager answered: without it no connection is known or active.
    virtual bool available() = 0;
    // The names (NetworkManager's `Id`) of the connections active now.
    virtual std::vector<std::string> activeConnections() = 0;
    // The names of the connections the manager knows, active or not.
    virtual std::vector<std::string> knownConnections() = 0;
};

}  // namespace platform
