#include "generator_fixture.h"
#include "generate/generator.h"
TEST_F(GeneratorDialogTest, Explore) {
  start("<dump><Enter><dump><Enter><Enter><Enter><Enter><Enter>");
  generate_signal();
  for (auto& d : dumps) printf("%s\n", d.c_str());
}
