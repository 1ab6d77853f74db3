// The fixture of the generator tests that run the dialogs in-process on the
// headless PC, with fresh state (the random source back at its start).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/random_source.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "support/headless_test.h"

// A settings member by value: the record is packed, so its members are never
// bound to references (as EXPECT_EQ would).
template <typename T>
T setting(T value) {
  return value;
}

class GeneratorDialogTest : public HeadlessTest {};
