#pragma once
// What the fake's exported functions use of its state (FakeEngine.cpp).

#include "FakeEngine.h"

#include <qxBackup.h>

#include <string>
#include <vector>

namespace qx {
namespace fake {
namespace detail {

// Argument texts as Call records them.
std::wstring arg(const wchar_t* text);
std::wstring arg(bool flag);
std::wstring arg(int number);
std::wstring arg(unsigned int number);
std::wstring arg(unsigned long number);
std::wstring arg(const void* pointer);
std::wstring argvText(int argc, char** argv);

// Runs one call of an exported function that answers a text.
const wchar_t* textCall(const char* function, std::vector<std::wstring> args);
// The same for a function that answers a number (0 for an error or a
// refusal), a flag (false likewise) or nothing.
int intCall(const char* function, std::vector<std::wstring> args);
bool boolCall(const char* function, std::vector<std::wstring> args);
void voidCall(const char* function, std::vector<std::wstring> args);

// Runs a call of a channel's SetEventCallBack and registers the callback
// when it answers without error.
const wchar_t* callbackCall(const char* function, Channel channel, EventCallBackFn callback, void* userData);

// The six error functions.
const wchar_t* getLastError(Channel channel, const wchar_t* context);
int isErrorSet(Channel channel);
const wchar_t* clearLastError(Channel channel);

} // namespace detail
} // namespace fake
} // namespace qx
