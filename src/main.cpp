/*
 * Copies the command line into strings for app_main, which never returns.
 */
#include "src/run.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  brindlemoor::app_main(std::move(args));
}
