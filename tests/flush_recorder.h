// A stream buffer that keeps a copy of everything written so far at each
// flush, to show where the flushes fell.
#ifndef SHIFTDIV_TESTS_FLUSH_RECORDER_H
#define SHIFTDIV_TESTS_FLUSH_RECORDER_H

#include <sstream>
#include <string>
#include <vector>

class Flush_Recorder : public std::stringbuf {
 public:
  std::vector<std::string> flushed;

 protected:
  int sync() override {
    flushed.push_back(str());
    return 0;
  }
};

#endif  // SHIFTDIV_TESTS_FLUSH_RECORDER_H
