// Small boards for the hardening tests: each program's data file with a
// few records, and the run that makes the program write everything it can
// write (a bulletin, three bulletins, a saved flag, a saved configuration,
// a pack that removes one entry or none).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/hardening/traced.h"

namespace hardening {

inline std::string Record(std::size_t size, char fill,
                          std::vector<std::pair<std::size_t, std::string>> fields) {
  std::string r(size, fill);
  for (const auto& [at, bytes] : fields) r.replace(at, bytes.size(), bytes);
  return r;
}

inline std::string Text(const std::string& s) {
  return std::string(1, static_cast<char>(s.size())) + s;
}

inline std::string U32(std::uint32_t v) {
  std::string b;
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  return b;
}

// CALLBUL laston: one caller; an old laston.msg is replaced.
inline Job Callbul() {
  const std::string rec = Record(145, '\0',
                                 {{0, U32(42)},
                                  {4, Text("Real Name")},
                                  {41, Text("Handle")},
                                  {78, Text("Somewhere")},
                                  {113, U32(836490600)}});
  return {CALLBUL, {"laston"}, "", {{"Laston.dat", rec + rec}, {"laston.msg", "old bulletin\r\n"}}};
}

// VOTEBUL: slots 1-3 in use, slot 4 not; old bulletins of all four.
inline Job Votebul() {
  std::string voting;
  for (int q = 1; q <= 4; ++q) {
    const std::string question = "Question " + std::to_string(q);
    voting += Record(1174, '\0',
                     {{0, std::string(1, q < 4 ? '\1' : '\0')},
                      {1, Text(question)},
                      {163, "\x07"},
                      {165, "\x01"},
                      {229, Text("Yes")},
                      {290, "\x05"}});
  }
  return {VOTEBUL,
          {},
          "",
          {{"voting.dat", voting},
           {"VoteA.msg", "old A\r\n"},
           {"VoteB.msg", "old B\r\n"},
           {"VoteC.msg", "old C\r\n"},
           {"VoteD.msg", "old D\r\n"}}};
}

// USERVIEW: three users; the second one's first flag toggled and saved.
inline Job Userview() {
  std::string users;
  for (const char* name : {"First", "Second", "Third"})
    users += Record(694, 'u', {{0, Text(name)}, {37, Text("Real")}, {241, "M"}, {457, "\x11"}});
  return {USERVIEW, {}, "B|]|e|A|Q|Y|Q|Q", {{"users.dat", users}}};
}

// CFGVIEW: the board renamed and saved.
inline Job Cfgview() {
  const std::string config = Record(
      8612, 'c',
      {{0, std::string("\x00\x03", 2)}, {2, Text("C:\\TG\\DATA\\")}, {1004, Text("Old Board")}});
  return {CFGVIEW, {}, "A|New Board\\r|C|Y|Q", {{"Config.tg", config}}};
}

inline std::string ShortMsg(std::uint32_t recipient) {
  return Record(165, 'm', {{0, U32(recipient)}, {4, Text("hello")}});
}

// SMPACK with one of three entries deleted, or none of two.
inline Job SmpackSomeDeleted() {
  return {SMPACK, {}, "Y", {{"shortmsg.dat", ShortMsg(3) + ShortMsg(0) + ShortMsg(5)}}};
}
inline Job SmpackNoneDeleted() {
  return {SMPACK, {}, "Y", {{"shortmsg.dat", ShortMsg(1) + ShortMsg(2)}}};
}

}  // namespace hardening
