// Entry points of the kernel part that only the layer itself and its tests may call.
#pragma once

// Hands the start-up code's argument vector to __argc and __argv. The entry point calls it
// once, before WinMain; the strings must live until the program ends.
void KernelSetArguments(int argc, char** argv);

// Makes WriteFile behave like a full file system: once `bytes` more bytes have been written
// through the layer, every write stores only what is left of that budget and fails with
// ERROR_DISK_FULL. A negative value lifts the limit again.
void KernelFailWritesAfter(long long bytes);

// Makes CreateFileA behave as on a file system without unnamed files, so that the named
// form of FILE_ATTRIBUTE_TEMPORARY can be tried where the system has unnamed ones.
void KernelDisableUnnamedFiles(bool disable);
