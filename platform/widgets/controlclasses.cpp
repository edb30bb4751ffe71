/*
 * Keeps control factories in one map for the whole program, keyed by lower-cased class name.
 * Registering a name again replaces its factory.
 */
#include "platform/widgets/controlclasses.h"

#include <map>
#include <string>

#include "platform/asciitext.h"

namespace {

std::string lowerCased(const char* name) {
    std::string result(name);
    for (char& c : result) {
        c = platform::lowerAscii(c);
    }
    return result;
}

std::map<std::string, KxControlFactory>& registry() {
    // Made at the first call, so a registration that comes before other static objects are set up
    // still finds the map.
    static std::map<std::string, KxControlFactory> classes;
    return classes;
}

}  // namespace

extern "C" void kx_RegisterControlClass(const char* name, KxControlFactory factory) {
    if (name && factory) {
        registry()[lowerCased(name)] = factory;
    }
}

extern "C" void kx_UnregisterControlClass(const char* name) {
    if (name) {
        registry().erase(lowerCased(name));
    }
}

namespace platform {

KxControlFactory findControlClass(const char* name) {
    const auto found = registry().find(lowerCased(name ? name : ""));
    return found == registry().end() ? nullptr : found->second;
}

}  // namespace platform
