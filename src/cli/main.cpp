// nltconfig-cli: everything but this lives in the nlt_cli library.
#include <string>
#include <vector>

#include "run_cli.h"
#include "standard_output.h"

int main(int argc, char** argv) {
    return nlt::cli::CloseStandardOutput(nlt::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc)));
}
