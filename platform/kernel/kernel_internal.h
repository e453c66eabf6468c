// Entry points of the kernel part that only the layer itself and its tests may call.
#pragma once

#include <windows.h>

#include <string>

// Hands the start-up code's argument vector to __argc and __argv. The entry point calls it
// once, before WinMain; the strings must live until the program ends.
void KernelSetArguments(int argc, char** argv);

// The program's entry point, WinMain, as the start-up code calls it.
using ProgramEntry = int(WINAPI*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

// The one start-up path of every backend's entry: sets __argc and __argv from argc and argv,
// then calls entry with the module handle, the command line of argv[1] onwards and
// SW_SHOWDEFAULT, and returns what it returns. The strings of argv must live until the
// program ends.
int KernelRunProgram(int argc, char** argv, ProgramEntry entry);

// The command line WinMain receives for an argument vector: argv[1] onwards, separated by one
// space. An argument that is empty or holds white space or a quote is written in quotes, with
// a backslash before each of its quotes and its backslashes doubled where they come before a
// quote, so that the usual rules for splitting a command line give the same arguments back.
std::string KernelCommandLine(int argc, char** argv);

// Makes WriteFile behave like a full file system: once `bytes` more bytes have been written
// through the layer, every write stores only what is left of that budget and fails with
// ERROR_DISK_FULL. A negative value lifts the limit again.
void KernelFailWritesAfter(long long bytes);

// Makes ReadFile behave like a failing disk: once `bytes` more bytes have been read through
// the layer, every read gives only what is left of that budget and fails with
// ERROR_READ_FAULT. A negative value lifts the limit again.
void KernelFailReadsAfter(long long bytes);

// Makes CreateFileA behave as on a file system without unnamed files, so that the named
// form of FILE_ATTRIBUTE_TEMPORARY can be tried where the system has unnamed ones.
void KernelDisableUnnamedFiles(bool disable);
