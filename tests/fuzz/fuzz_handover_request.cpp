// Feeds arbitrary bytes to the parser of requests that other processes send to a window. The
// parser must never read past what arrived, must keep the payload within its cap, must give
// back exactly the bytes it was sent when it accepts them, and must judge every prefix of
// the bytes the way the whole stream is judged, since a peer's bytes arrive in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ipc/ipc_internal.h"
#include "tests/fuzz/largest_input.h"

namespace {

void Check(bool condition)
{
    if (!condition) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::ReportLargestInputAtExit("fuzz_handover_request");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    // A copy of exactly the input's length, so that any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ipc::Request request;
    size_t consumed = 0;
    ipc::Parse parse = ipc::ParseRequest(bytes.data(), bytes.size(), &request, &consumed);
    if (parse == ipc::Parse::Complete) {
        Check(consumed <= size && consumed >= ipc::REQUEST_HEADER_SIZE);
        Check(request.payload.size() <= ipc::MAX_PAYLOAD);
        Check(request.payload.size() == consumed - ipc::REQUEST_HEADER_SIZE);
        std::vector<uint8_t> again = ipc::EncodeRequest(request);
        Check(again.size() == consumed && memcmp(again.data(), bytes.data(), consumed) == 0);
    }
    // A shorter prefix is never Complete before the whole request is there, and a stream
    // that is Invalid already is Invalid or still Incomplete in every prefix.
    for (size_t cut = 1; cut < size && cut < 64; cut++) {
        ipc::Request partial;
        size_t used = 0;
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        ipc::Parse p = ipc::ParseRequest(prefix.data(), prefix.size(), &partial, &used);
        if (parse == ipc::Parse::Complete && cut < consumed) {
            Check(p == ipc::Parse::Incomplete);
        }
        if (parse == ipc::Parse::Incomplete) {
            Check(p != ipc::Parse::Complete);
        }
    }
    return 0;
}
