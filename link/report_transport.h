#pragma once
// The report exchanges with the adapter: chunked block read and write of
// device memory, the short request and bare reply read of the firmware update,
// and the configuration-byte request. Owns the shared request and reply
// buffers. Never logs; every result is a success flag (or a count).

#include <chrono>
#include <cstdint>

#include "link/link_state.h"
#include "link/pause.h"
#include "link/report.h"

namespace ps::link {

// Wait before every chunk of a block transfer.
inline constexpr std::chrono::milliseconds kChunkPause{25};

class ReportTransport {
public:
    // `state` supplies hidDevice and adapterReady; `pause` takes every wait.
    ReportTransport(LinkState& state, PauseFunction pause);

    // Reads `length` bytes of device memory from `address` into `buffer`, in
    // chunks of at most 59 bytes, 25 ms before each. Length 0: true, nothing
    // sent. False on a failed transfer (also: no device held), ack 0 or a
    // nonzero error byte; the chunks read before stay in `buffer`. The
    // address wraps at 16 bits. adapterReady is not consulted.
    bool ReadBlock(Command command, std::uint16_t address, std::uint8_t* buffer, std::uint16_t length);
    // As ReadBlock, writing `data`; only ack is tested on the replies.
    bool WriteBlock(Command command, std::uint16_t address, const std::uint8_t* data, std::uint16_t length);
    // One short request, no reply read. Sends nothing (returns false) while
    // the adapter is not ready. Count 5 sends data bytes 1..4 with count 4.
    // A count outside 0..61 would not fit the report: nothing is sent, false.
    bool SendReport(Command command, const std::uint8_t* data, std::int32_t count);
    // Reads one reply and copies `length` payload bytes into `buffer` and
    // returns `length`; a length above 59 is cut to 59, a negative one to 0.
    // -1: adapter not ready, nothing read; 0: failed or refused.
    std::int32_t ReceiveReport(std::uint8_t* buffer, std::int32_t length);
    // Command 144 with `value` in request byte 2, then one reply read; no
    // result, adapterReady not consulted. Needs a held device (does nothing
    // without one).
    void SetAdapterConfigByte(std::uint8_t value);

    const Report& requestReport() const { return requestReport_; }
    const Report& replyReport() const { return replyReport_; }
    void pause(std::chrono::milliseconds duration) const { pause_(duration); }

private:
    // Both false without a held device. A failed read leaves replyReport as it was.
    // Bytes 0..4 of a block request; the payload keeps what was there.
    void setBlockHeader(Command command, std::uint16_t address, std::uint8_t length);
    bool writeRequest();
    bool readReply();

    LinkState& state_;
    PauseFunction pause_;
    Report requestReport_{};
    Report replyReport_{};
};

}  // namespace ps::link
