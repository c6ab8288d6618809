// The gyx program: parse the command line, then run.
#include <variant>

#include "main/cli.h"
#include "main/console.h"

int main(int argc, char** argv) {
  gyx::console::init();
  auto parsed = gyx::parse_cli(argc, argv);
  if (auto* exit = std::get_if<gyx::CliExit>(&parsed)) {
    if (exit->to_stdout) {
      gyx::console::out(exit->text);
    } else {
      gyx::console::err(exit->text);
    }
    gyx::console::exit(exit->code);
  }
  gyx::console::err("error: the analysis is not available yet\n");
  gyx::console::exit(1);
}
