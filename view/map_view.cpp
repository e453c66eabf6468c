// The map view window: its creation, scroll bars, pixel geometry and repaint requests.
#include "view/map_view.h"

#include <shellapi.h>

#include "app/main_window.h"
#include "document/file_commands.h"
#include "document/map_file.h"
#include "document/map_grid.h"
#include "resources/resource.h"
#include "tools/pointer_edit.h"
#include "view/map_render.h"

HWND ViewWindow = nullptr;
SCROLLINFO HorzScrollInfo;
SCROLLINFO VertScrollInfo;
int ScrollX = 0;
int ScrollY = 0;
int LastScrollX = 0;
int LastScrollY = 0;
int ViewWidth = 0;
int ViewHeight = 0;
HCURSOR ArrowCursor = nullptr;
HCURSOR DrawCursor = nullptr;
HCURSOR FillCursor = nullptr;

namespace {

// Hands a record to its bar and keeps the request in step with where the bar settled, so a
// step past either end never leaves a dead zone that the next steps must first walk back.
int ApplyScrollInfo(HWND view, int bar, SCROLLINFO* info)
{
    int position = SetScrollInfo(view, bar, info, TRUE);
    info->nPos = position;
    return position;
}

// Moves the window's contents to the positions the bars now hold.
void FollowScrollPositions(HWND view)
{
    ScrollWindowEx(view, LastScrollX - ScrollX, LastScrollY - ScrollY, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE);
    LastScrollX = ScrollX;
    LastScrollY = ScrollY;
}

int NextScrollRequest(const SCROLLINFO& info, WPARAM wParam)
{
    int position = info.nPos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        if (position != 0) {
            position--;
        }
        break;
    case SB_LINEDOWN:
        if (position < info.nMax - 1) {
            position++;
        }
        break;
    case SB_PAGEUP:
        position -= (int)info.nPage;
        break;
    case SB_PAGEDOWN:
        position += (int)info.nPage;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = HIWORD(wParam);
        break;
    case SB_TOP:
        position = info.nMin;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        break;
    }
    return position;
}

// Carries out one scroll request on one bar; `last` is the position the contents were last
// scrolled to along that axis.
void HandleScroll(HWND view, int bar, SCROLLINFO* info, int* scroll, int* last, WPARAM wParam)
{
    info->nPos = NextScrollRequest(*info, wParam);
    int position = ApplyScrollInfo(view, bar, info);
    *scroll = position;
    if (position == *last) {
        return;
    }
    int dx = bar == SB_HORZ ? *last - position : 0;
    int dy = bar == SB_VERT ? *last - position : 0;
    // The pixels already drawn move with the content; only what comes into view is painted.
    ScrollWindowEx(view, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    *last = position;
}

void OnCreate(HWND view)
{
    InitViewScroll(view);
    SetViewExtent(view, MapWidth * CELL_PITCH + 2 * VIEW_MARGIN, MapHeight * CELL_PITCH + 2 * VIEW_MARGIN);
    ArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    DrawCursor = LoadCursorA(AppInstance, MAKEINTRESOURCEA(IDC_DRAW_CURSOR));
    FillCursor = LoadCursorA(AppInstance, MAKEINTRESOURCEA(IDC_FILL_CURSOR));
}

void OnSize(HWND view, LPARAM lParam)
{
    ViewWidth = LOWORD(lParam);
    ViewHeight = HIWORD(lParam);
    SetViewPage(view);
    InvalidateRect(view, nullptr, FALSE);
}

void OnPaint(HWND view)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(view, &paint);
    PaintMap(dc, ViewWidth, ViewHeight, paint.rcPaint);
    EndPaint(view, &paint);
}

}  // namespace

void InitViewScroll(HWND view)
{
    HorzScrollInfo = SCROLLINFO{};
    VertScrollInfo = SCROLLINFO{};
    HorzScrollInfo.cbSize = sizeof(SCROLLINFO);
    HorzScrollInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    VertScrollInfo.cbSize = sizeof(SCROLLINFO);
    VertScrollInfo.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    SetScrollInfo(view, SB_VERT, &VertScrollInfo, TRUE);
    SetScrollInfo(view, SB_HORZ, &HorzScrollInfo, TRUE);
}

void SetViewExtent(HWND view, int contentWidth, int contentHeight)
{
    HorzScrollInfo.nMax = contentWidth - 1;
    ScrollX = ApplyScrollInfo(view, SB_HORZ, &HorzScrollInfo);
    VertScrollInfo.nMax = contentHeight - 1;
    ScrollY = ApplyScrollInfo(view, SB_VERT, &VertScrollInfo);
    FollowScrollPositions(view);
}

void SetViewPage(HWND view)
{
    RECT client;
    GetClientRect(view, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    HorzScrollInfo.nPage = (UINT)client.right;
    if ((UINT)HorzScrollInfo.nMax <= HorzScrollInfo.nPage) {
        HorzScrollInfo.nPos = 0;
    }
    ScrollX = ApplyScrollInfo(view, SB_HORZ, &HorzScrollInfo);
    // A horizontal bar that just appeared or vanished has changed the client height, and the
    // WM_SIZE it caused has already laid the view out; read the height as it is now.
    GetClientRect(view, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    VertScrollInfo.nPage = (UINT)client.bottom;
    if ((UINT)VertScrollInfo.nMax <= VertScrollInfo.nPage) {
        VertScrollInfo.nPos = 0;
    }
    ScrollY = ApplyScrollInfo(view, SB_VERT, &VertScrollInfo);
    FollowScrollPositions(view);
}

void HandleHScroll(HWND view, WPARAM wParam)
{
    HandleScroll(view, SB_HORZ, &HorzScrollInfo, &ScrollX, &LastScrollX, wParam);
}

void HandleVScroll(HWND view, WPARAM wParam)
{
    HandleScroll(view, SB_VERT, &VertScrollInfo, &ScrollY, &LastScrollY, wParam);
}

CellPos CellFromClient(int x, int y)
{
    if (x < 0) {
        x = 0;
    }
    if (y < 0) {
        y = 0;
    }
    return CellPos{(x - VIEW_MARGIN + ScrollX) / CELL_PITCH, (y - VIEW_MARGIN + ScrollY) / CELL_PITCH};
}

CellPos CellFromLParam(LPARAM lParam)
{
    return CellFromClient((short)LOWORD(lParam), (short)HIWORD(lParam));
}

void InvalidateCell(int column, int row)
{
    if (ViewWindow == nullptr) {
        return;
    }
    RECT square;
    square.left = column * CELL_PITCH + VIEW_MARGIN - ScrollX;
    square.top = row * CELL_PITCH + VIEW_MARGIN - ScrollY;
    square.right = square.left + CELL_PITCH + 1;
    square.bottom = square.top + CELL_PITCH + 1;
    InvalidateRect(ViewWindow, &square, FALSE);
}

// Opens the first dropped file; further files are ignored. A file that cannot be loaded
// leaves the map and the program as they are, with a message.
void OnDropFiles(HWND view, HDROP drop)
{
    // One character more than CurrentPath holds, so a path too long for it arrives too long
    // and is refused instead of arriving cut short.
    char path[CURRENT_PATH_SIZE + 1];
    UINT length = DragQueryFileA(drop, 0, path, sizeof(path));
    DragFinish(drop);
    if (length == 0) {
        return;
    }
    if (LoadMapFromPath(path, sizeof(path), MissingFile::Refuse)) {
        SetForegroundWindow(view);
    }
}

void RepaintView()
{
    if (ViewWindow != nullptr) {
        InvalidateRect(ViewWindow, nullptr, FALSE);
    }
}

LRESULT CALLBACK MapViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(view);
        return 0;
    case WM_SIZE:
        OnSize(view, lParam);
        return 0;
    case WM_PAINT:
        OnPaint(view);
        return 0;
    case WM_HSCROLL:
        HandleHScroll(view, wParam);
        return 0;
    case WM_VSCROLL:
        HandleVScroll(view, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        HandleLButtonDown(view, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        HandleMouseMove(view, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
        HandleLButtonUp(view, wParam, lParam);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(view, (HDROP)wParam);
        return 0;
    default:
        return DefWindowProcA(view, message, wParam, lParam);
    }
}
