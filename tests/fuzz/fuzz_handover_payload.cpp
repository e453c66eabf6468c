// Hands arbitrary bytes, as another copy's request, to the running program (headless): the
// bytes are parsed as the receiver parses what arrives on its socket, and a complete request
// to copy data reaches the main window as the receiver delivers it, as WM_COPYDATA with the
// request's payload, and from there the load. The program must go on running, must open the
// payload's path exactly when the payload is a zero-terminated path that fits the current
// path and names a map file, must do nothing for an empty payload, and must otherwise keep
// its map and current file and say that the file cannot be read; the sanitizers catch the
// rest.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/ipc_internal.h"
#include "tests/fuzz/largest_input.h"
#include "tests/fuzz/scratch_program.h"
#include "tests/fuzz/workers.h"

namespace {

using fuzz::Check;

// A cell the map file does not hold, set before every request: a load replaces it and a
// refused request leaves it.
constexpr unsigned char MARK = 9;

// The record the window procedure reads lives until the next request, as the receiver's
// does while the procedure runs.
COPYDATASTRUCT Record;
std::vector<uint8_t> Payload;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ReportLargestInputAtExit("fuzz_handover_payload");
    if (!fuzz::OnlyStartsWorkers(argc, argv)) {
        fuzz::StartProgramInScratch("fuzz_handover_payload");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::NoteInput(size);
    std::vector<uint8_t> bytes(data, data + size);
    ipc::Request request;
    size_t consumed = 0;
    if (ipc::ParseRequest(bytes.data(), bytes.size(), &request, &consumed) != ipc::Parse::Complete ||
        request.op != ipc::Op::CopyData) {
        return 0;
    }
    Payload = std::move(request.payload);
    Record.dwData = static_cast<ULONG_PTR>(request.dwData);
    Record.cbData = static_cast<DWORD>(Payload.size());
    Record.lpData = Payload.empty() ? nullptr : Payload.data();

    MapGrid[0] = MARK;
    std::string before = CurrentPath;
    // Posted, so that the window procedure and any message box it shows run on the program's
    // own thread, inside its message retrieval, as a request from another process does.
    PostMessageA(MainWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Record));
    headless::RunUntilIdle();
    std::string told = fuzz::BoxText();
    if (!told.empty()) {
        headless::Key(VK_RETURN);
    }
    Check(!headless::Finished(), "a hand-over ended the program");
    Check(fuzz::BoxText().empty(), "a message is still up");

    if (Payload.empty()) {
        Check(told.empty(), "an empty hand-over was answered");
        Check(before == CurrentPath && MapGrid[0] == MARK, "an empty hand-over changed the map");
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(Payload.data());
    size_t length = strnlen(text, Payload.size());
    std::string path(text, length);
    if (length < Payload.size() && length < CURRENT_PATH_SIZE && fuzz::NamesTheMap(path)) {
        Check(told.empty(), "the map was refused");
        Check(path == CurrentPath, "the map was opened under another name");
        Check(fuzz::HoldsTheMap() && MapGrid[0] == 0, "the map was not loaded");
    } else {
        Check(told == fuzz::LOAD_FAILED_TEXT, "a file that cannot be read was not told");
        Check(before == CurrentPath, "a refused hand-over changed the current file");
        Check(MapGrid[0] == MARK, "a refused hand-over changed the map");
    }
    return 0;
}
