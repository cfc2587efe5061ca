#pragma once
// The run-time error of the firmware update: a firmware file that cannot be
// opened, decrypted or read, a line that is not what its kind demands, or a
// malformed firmware key setting. The message names the file or line and the
// reason ("firmware line 57: record longer than 16 data bytes"); the front end
// shows it with its standard error display. Never carries the key.

#include <stdexcept>

namespace ps::firmware {

class FirmwareError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ps::firmware
