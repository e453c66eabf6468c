// The map view: its window, pixel geometry, scrolling and single-cell repaints.
#pragma once

#include <windows.h>

constexpr int CELL_PITCH = 16;
constexpr int VIEW_MARGIN = 3;
constexpr int VIEW_CONTROL_ID = 1524;

extern HWND ViewWindow;
extern SCROLLINFO HorzScrollInfo;
extern SCROLLINFO VertScrollInfo;
extern int ScrollX;
extern int ScrollY;
extern int LastScrollX;
extern int LastScrollY;
extern int ViewWidth;
extern int ViewHeight;
extern HCURSOR ArrowCursor;
extern HCURSOR DrawCursor;
extern HCURSOR FillCursor;

struct CellPos {
    int column;
    int row;
};

LRESULT CALLBACK MapViewProc(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
void InitViewScroll(HWND view);
void SetViewExtent(HWND view, int contentWidth, int contentHeight);
void SetViewPage(HWND view);
void HandleHScroll(HWND view, WPARAM wParam);
void HandleVScroll(HWND view, WPARAM wParam);
CellPos CellFromClient(int x, int y);
CellPos CellFromLParam(LPARAM lParam);
void InvalidateCell(int column, int row);
// Asks for a repaint of the whole view without erasing, when the view exists.
void RepaintView();
void OnDropFiles(HWND view, HDROP drop);
