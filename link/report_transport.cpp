/*
 * Builds adapter requests in one reused report and pairs each with a reply read through the
 * checked-out device in the shared link state. Block reads and writes split a transfer into chunks
 * of at most 59 bytes, each preceded by a pause and checked by the reply's acknowledge byte. Short
 * requests and their replies are sent and received separately and require adapterReady. Bytes of
 * requestReport_ not set by a request keep the previous request's values.
 */
#include "link/report_transport.h"

#include <algorithm>
#include <utility>

namespace ps::link {

namespace {

std::uint8_t highByte(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }
std::uint8_t lowByte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

ReportTransport::ReportTransport(LinkState& state, PauseFunction pause)
    : state_(state), pause_(std::move(pause)) {}

void ReportTransport::setBlockHeader(Command command, std::uint16_t address, std::uint8_t length) {
    requestReport_[block_request::kReportId] = kReportId;
    requestReport_[block_request::kCommand] = static_cast<std::uint8_t>(command);
    requestReport_[block_request::kAddressHigh] = highByte(address);
    requestReport_[block_request::kAddressLow] = lowByte(address);
    requestReport_[block_request::kLength] = length;
}

bool ReportTransport::writeRequest() {
    // With no device checked out the request fails without I/O.
    if (state_.hidDevice == nullptr) {
        return false;
    }
    return state_.hidDevice->writeReport(requestReport_);
}

bool ReportTransport::readReply() {
    if (state_.hidDevice == nullptr) {
        return false;
    }
    Report received{};
    if (!state_.hidDevice->readReport(received)) {
        return false;
    }
    // replyReport_ changes only on a successful read, so a failed read leaves the previous reply
    // in place.
    replyReport_ = received;
    return true;
}

bool ReportTransport::ReadBlock(Command command, std::uint16_t address, std::uint8_t* buffer,
                                std::uint16_t length) {
    std::size_t done = 0;
    while (done < length) {
        // Example: length 100 gives chunks of 59 and then 41, at addresses a and a+59.
        const auto chunk = static_cast<std::uint8_t>(std::min<std::size_t>(length - done, block_request::kMaxChunk));
        pause_(kChunkPause);
        setBlockHeader(command, address, chunk);
        if (!writeRequest() || !readReply()) {
            return false;
        }
        // A zero acknowledge byte or a nonzero error byte fails the whole read; chunks copied
        // before stay in buffer.
        if (replyReport_[reply::kAck] == 0 || replyReport_[reply::kError] != 0) {
            return false;
        }
        std::copy_n(replyReport_.begin() + reply::kPayload, chunk, buffer + done);
        address = static_cast<std::uint16_t>(address + chunk);
        done += chunk;
    }
    return true;
}

bool ReportTransport::WriteBlock(Command command, std::uint16_t address, const std::uint8_t* data,
                                 std::uint16_t length) {
    std::size_t done = 0;
    while (done < length) {
        const auto chunk = static_cast<std::uint8_t>(std::min<std::size_t>(length - done, block_request::kMaxChunk));
        pause_(kChunkPause);
        setBlockHeader(command, address, chunk);
        std::copy_n(data + done, chunk, requestReport_.begin() + block_request::kPayload);
        if (!writeRequest() || !readReply()) {
            return false;
        }
        // A write reply's error byte carries no meaning for the adapter's writes.
        if (replyReport_[reply::kAck] == 0) {
            return false;
        }
        address = static_cast<std::uint16_t>(address + chunk);
        done += chunk;
    }
    return true;
}

bool ReportTransport::SendReport(Command command, const std::uint8_t* data, std::int32_t count) {
    if (!state_.adapterReady) {
        return false;
    }
    // A count above 61 cannot fit after the three header bytes.
    if (count < 0 || count > static_cast<std::int32_t>(short_request::kMaxData)) {
        return false;
    }
    requestReport_[short_request::kReportId] = kReportId;
    requestReport_[short_request::kCommand] = static_cast<std::uint8_t>(command);
    // Any count of 5 takes this path: data[0] is dropped and data[1..4] go out with count 4.
    if (count == 5) {
        // The boot query is handed over with a leading byte that does not travel.
        requestReport_[short_request::kCount] = 4;
        std::copy_n(data + 1, 4, requestReport_.begin() + short_request::kData);
    } else {
        requestReport_[short_request::kCount] = static_cast<std::uint8_t>(count);
        std::copy_n(data, count, requestReport_.begin() + short_request::kData);
    }
    // Only the request is written; the reply is fetched with ReceiveReport.
    return writeRequest();
}

std::int32_t ReportTransport::ReceiveReport(std::uint8_t* buffer, std::int32_t length) {
    // -1 sets a link that is not ready apart from 0, which means a failed or refused reply.
    if (!state_.adapterReady) {
        return -1;
    }
    if (!readReply()) {
        return 0;
    }
    if (replyReport_[reply::kAck] == 0 || replyReport_[reply::kError] != 0) {
        return 0;
    }
    // length is clamped to 0..59: a length of 100 copies 59 bytes and returns 59, and a negative
    // one copies nothing.
    const auto copied = std::clamp<std::int32_t>(length, 0, static_cast<std::int32_t>(reply::kMaxPayload));
    std::copy_n(replyReport_.begin() + reply::kPayload, copied, buffer);
    return copied;
}

void ReportTransport::SetAdapterConfigByte(std::uint8_t value) {
    if (state_.hidDevice == nullptr) {
        return;
    }
    requestReport_[config_byte_request::kReportId] = kReportId;
    requestReport_[config_byte_request::kCommand] = static_cast<std::uint8_t>(Command::WriteAdapterConfig);
    requestReport_[config_byte_request::kValue] = value;
    // The reply is read whatever the write did, so requests and replies stay
    // paired; neither outcome matters to the caller.
    const bool written = writeRequest();
    const bool replied = readReply();
    static_cast<void>(written);
    static_cast<void>(replied);
}

}  // namespace ps::link
