// Resource identifiers of Zanso, shared by the resource script and the program's code.
// Plain #define lines only, so that both the resource compiler and C++ read them.
#pragma once

// Menus, the accelerator table, the map size dialog and the icon.
#define IDR_MAIN_MENU 101
#define IDR_CONTEXT_MENU 102
#define IDD_MAP_SIZE 103
#define IDR_ACCELERATORS 104
#define IDI_APP 105

// Bitmaps. Chips 1 to 40 are 107 to 146 in order; the numbers 147 and 148 belong to the
// cursors, so chip 44 is 149 and chips 41 to 43 are 150 to 152.
#define IDB_ERASER 106
#define IDB_CHIP_01 107
#define IDB_CHIP_02 108
#define IDB_CHIP_03 109
#define IDB_CHIP_04 110
#define IDB_CHIP_05 111
#define IDB_CHIP_06 112
#define IDB_CHIP_07 113
#define IDB_CHIP_08 114
#define IDB_CHIP_09 115
#define IDB_CHIP_10 116
#define IDB_CHIP_11 117
#define IDB_CHIP_12 118
#define IDB_CHIP_13 119
#define IDB_CHIP_14 120
#define IDB_CHIP_15 121
#define IDB_CHIP_16 122
#define IDB_CHIP_17 123
#define IDB_CHIP_18 124
#define IDB_CHIP_19 125
#define IDB_CHIP_20 126
#define IDB_CHIP_21 127
#define IDB_CHIP_22 128
#define IDB_CHIP_23 129
#define IDB_CHIP_24 130
#define IDB_CHIP_25 131
#define IDB_CHIP_26 132
#define IDB_CHIP_27 133
#define IDB_CHIP_28 134
#define IDB_CHIP_29 135
#define IDB_CHIP_30 136
#define IDB_CHIP_31 137
#define IDB_CHIP_32 138
#define IDB_CHIP_33 139
#define IDB_CHIP_34 140
#define IDB_CHIP_35 141
#define IDB_CHIP_36 142
#define IDB_CHIP_37 143
#define IDB_CHIP_38 144
#define IDB_CHIP_39 145
#define IDB_CHIP_40 146
#define IDB_CHIP_41 150
#define IDB_CHIP_42 151
#define IDB_CHIP_43 152
#define IDB_CHIP_44 149

// Cursors: the pen of draw mode and the jug of fill mode.
#define IDC_DRAW_CURSOR 147
#define IDC_FILL_CURSOR 148

// Commands of the menus and the accelerator table.
#define IDM_NEW 40001
#define IDM_OPEN 40002
#define IDM_SAVE 40003
#define IDM_SAVE_AS 40004
#define IDM_EXIT 40005
#define IDM_MAP_SIZE 40006
#define IDM_UNDO 40007
#define IDM_REDO 40008
#define IDM_CLEAR 40009
#define IDM_MODE_SELECT 40010
#define IDM_MODE_DRAW 40011
#define IDM_MODE_FILL 40012
#define IDM_CUT 40013
#define IDM_COPY 40014
#define IDM_PASTE 40015
#define IDM_NEXT_MODE 40016
#define IDM_SELECT_ALL 40017
#define IDM_DESELECT_CELL 40018
#define IDM_ERASE_CELL 40019
#define IDM_FILL_HERE 40020
#define IDM_GRID 40021

// Controls that nothing looks up. The system's resource headers do not all define it.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Controls of the map size dialog.
#define IDC_MAP_WIDTH 1001
#define IDC_MAP_HEIGHT 1002
