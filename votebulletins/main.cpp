// VOTEBUL: writes VoteA.msg to VoteT.msg, one results bulletin per voting
// question in voting.dat.
#include "console/console.h"
#include "votebulletins/votebulletins.h"

int main(int argc, char** argv) {
  console::Init(argc, argv);
  votebulletins::Run();
  console::Exit(0);
}
