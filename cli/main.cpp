// sysopkit: the board's files from scripts and cron. Thin: the command line
// goes to cli::Main.
#include "cli/cli.h"

int main(int argc, char** argv) { return cli::Main(argc, argv); }
