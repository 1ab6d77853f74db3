// The Fourier submenu: conversion, overwriting the domain, the memory toggle
// and the space bar leaving it.
#include "app/menus/fourier_menu.h"

#include <gtest/gtest.h>

#include "analysis/fft_fixture.h"
#include "support/screen.h"

namespace {

class FourierMenu : public DomainTest {};

TEST_F(FourierMenu, TheFourierSubmenuConvertsOverwritesTogglesAndLeavesOnSpace) {
  // c: convert memory 0; x: ignored; m: memory 1 active; O: overwrite it; space.
  start("cxmO ");
  const Signal input = random_signal(32, 12);
  fill(0, input, 'T', "zero");
  fill(1, input, 'F', "one");
  fourier_menu();
  EXPECT_EQ(memory(0).descriptor.domain, 'F');
  EXPECT_LE(largest_difference(contents(0, 32), direct_dft(input, true)), 1e-14);
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(memory(1).descriptor.domain, 'T');
  EXPECT_EQ(contents(1, 32).re, input.re);
  EXPECT_EQ(screen_row(18).substr(0, 24), "Select Fourier submenu :");
  EXPECT_EQ(screen_row(19).substr(0, 47), "(C)onvert_to_other_domain    (O)verwrite_domain");
  EXPECT_EQ(screen_row(20).substr(0, 8), "(M)emory");
}

}  // namespace
