#pragma once
// The sandbox helpers moved to support/ so that every test program has them.
#include "support/Sandbox.h"
