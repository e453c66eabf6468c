// The real program's title on a real X display for a file name that is not valid UTF-8:
// both title properties must carry the name with each invalid byte shown as U+FFFD.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "tests/e2e/x11_harness.h"
#include "tests/support/map_files.h"

namespace {

// The raw bytes of a window property and the name of their type.
struct Property {
    std::string type;
    std::string bytes;
};

Property ReadProperty(Display* display, unsigned long window, const char* name)
{
    Property result;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) {
            result.bytes.assign(reinterpret_cast<char*>(data), count);
        }
        if (type != None) {
            char* typeName = XGetAtomName(display, type);
            result.type = typeName;
            XFree(typeName);
        }
        XFree(data);
    }
    return result;
}

TEST(RealProgramTitle, InvalidUtf8InTheFileNameShowsAsReplacementCharacters)
{
    e2e::XSession session;
    ASSERT_TRUE(session.Ok()) << session.Error();
    std::string path = testmap::WriteMap("bad\xff\xfe\xc3\x28name.map", 16, 16, {});
    pid_t pid = session.Spawn(ZANSO_BINARY, {path});
    ASSERT_GT(pid, 0) << session.Error();
    e2e::WindowInfo window;
    ASSERT_TRUE(session.WaitWindow("Zanso  <", 10000, &window)) << "no window named the file";

    Display* display = XOpenDisplay(session.DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    const std::string expected = "Zanso  <bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD(name.map>";
    Property netName = ReadProperty(display, window.id, "_NET_WM_NAME");
    Property name = ReadProperty(display, window.id, "WM_NAME");
    XCloseDisplay(display);
    EXPECT_EQ(netName.type, "UTF8_STRING");
    EXPECT_EQ(netName.bytes, expected);
    EXPECT_EQ(name.type, "UTF8_STRING");
    EXPECT_EQ(name.bytes, expected);

    session.RequestClose(window);
    EXPECT_EQ(session.WaitExit(pid, 3000), 0);
}

}  // namespace
