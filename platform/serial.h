#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Serial ports COM1..COM4, as the meter's probe and carrier test use them.
// Port numbers are 1..4; an open port is known by its identifier, which is the
// port number minus 1.
class SerialPorts {
public:
    enum OpenError : int {
        kNoPort = -1,  // no such device, or it cannot be opened for another reason
        kInUse = -2,   // another program holds the port
    };
    enum Queue : int { kTransmit = 0, kReceive = 1 };

    virtual ~SerialPorts() = default;

    // Opens COM`portNumber` with the given queue sizes. Returns the identifier
    // (portNumber - 1) or an OpenError.
    virtual int openComm(int portNumber, std::size_t inQueue, std::size_t outQueue) = 0;
    virtual void closeComm(int id) = 0;
    virtual void flushComm(int id, Queue queue) = 0;
    // Applies a line setting in the form "COM1:9600,n,8,1". False when the text
    // does not parse or the device refuses it.
    virtual bool setCommState(int id, const std::string& settings) = 0;
    // Writes bytes; returns how many were written (negative on error).
    virtual int writeComm(int id, const char* data, std::size_t length) = 0;
    // Reads what has arrived, without waiting; returns the count (0 when none,
    // negative when the device failed or hung up and no more input will come).
    virtual int readComm(int id, char* buffer, std::size_t size) = 0;
    // Waits up to `timeoutMs` for input to arrive. True when some is there.
    virtual bool waitForInput(int id, int timeoutMs) = 0;
    // Waits up to `timeoutMs` until any of the open ports `ids` has input, so
    // several ports can be probed at once. The default, for faces that cannot
    // wait on several ports, looks at each at once and then waits on the first.
    virtual bool waitForAnyInput(const std::vector<int>& ids, int timeoutMs) {
        for (const int id : ids) {
            if (waitForInput(id, 0)) {
                return true;
            }
        }
        return !ids.empty() && waitForInput(ids.front(), timeoutMs);
    }
    // The carrier-detect line of the port with zero-based `portIndex`, whether or
    // not another program holds the port. False for an index that names no port.
    virtual bool carrierDetect(int portIndex) = 0;
};

}  // namespace platform
