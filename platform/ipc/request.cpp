// The wire format of a request from another process, kept apart from the sockets so that the
// parser can be fuzzed on its own.
#include <cstring>

#include "ipc_internal.h"

namespace ipc {

namespace {

constexpr uint8_t REQUEST_MAGIC[4] = {'Z', 'W', 'R', '1'};

void PutU32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int i = 0; i < 4; i++) {
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<uint8_t> EncodeRequest(const Request& request)
{
    std::vector<uint8_t> out(REQUEST_MAGIC, REQUEST_MAGIC + sizeof(REQUEST_MAGIC));
    PutU32(&out, static_cast<uint32_t>(request.op));
    PutU32(&out, static_cast<uint32_t>(request.dwData));
    PutU32(&out, static_cast<uint32_t>(request.dwData >> 32));
    PutU32(&out, static_cast<uint32_t>(request.payload.size()));
    out.insert(out.end(), request.payload.begin(), request.payload.end());
    return out;
}

Parse ParseRequest(const uint8_t* data, size_t size, Request* out, size_t* consumed)
{
    // Every byte that has arrived is checked at once, so a peer sending nonsense is dropped
    // without waiting for the rest of a header.
    if (size == 0) {
        return Parse::Incomplete;
    }
    size_t magic = size < sizeof(REQUEST_MAGIC) ? size : sizeof(REQUEST_MAGIC);
    if (memcmp(data, REQUEST_MAGIC, magic) != 0) {
        return Parse::Invalid;
    }
    if (size < REQUEST_HEADER_SIZE) {
        return Parse::Incomplete;
    }
    uint32_t op = GetU32(data + 4);
    if (op != static_cast<uint32_t>(Op::Raise) && op != static_cast<uint32_t>(Op::CopyData)) {
        return Parse::Invalid;
    }
    uint32_t length = GetU32(data + 16);
    if (length > MAX_PAYLOAD || (op == static_cast<uint32_t>(Op::Raise) && length != 0)) {
        return Parse::Invalid;
    }
    if (size - REQUEST_HEADER_SIZE < length) {
        return Parse::Incomplete;
    }
    out->op = static_cast<Op>(op);
    out->dwData = static_cast<uint64_t>(GetU32(data + 8)) | static_cast<uint64_t>(GetU32(data + 12)) << 32;
    out->payload.assign(data + REQUEST_HEADER_SIZE, data + REQUEST_HEADER_SIZE + length);
    *consumed = REQUEST_HEADER_SIZE + length;
    return Parse::Complete;
}

}  // namespace ipc
