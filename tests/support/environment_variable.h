#pragma once
// Setting and removing environment variables in tests, the same on POSIX
// systems and on Windows (which has no setenv).

#include <cstdlib>
#include <string>

namespace ps::testing {

inline void setEnvironmentVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unsetEnvironmentVariable(const std::string& name) {
#ifdef _WIN32
    ::_putenv_s(name.c_str(), "");  // an empty value removes the variable
#else
    ::unsetenv(name.c_str());
#endif
}

}  // namespace ps::testing
