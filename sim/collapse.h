// The prompt's view of a flood: a line that comes again and again in a row
// (a refused open at every retry, an unanswered status poll) is shown once,
// with how often it came: open refused "Zarvex adapter" (x937).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zx::sim {

class LineCollapser {
 public:
  enum class Mode {
    kRewrite,  // a terminal: every repeat rewrites the line shown last, with its count
    kSummary,  // a pipe or a file: repeats are held back; the count follows when the run ends
  };
  struct Out {
    std::string text;
    bool rewrite = false;  // replaces the line shown last
  };

  explicit LineCollapser(Mode mode) : mode_(mode) {}

  // What to show for the next line.
  std::vector<Out> Add(const std::string& line);
  // Something else goes to the output (a prompt line, a command's message, the
  // end): the run of repeats ends here, and a line like the last starts anew.
  std::vector<Out> Break();

 private:
  std::string Counted() const;

  Mode mode_;
  std::string last_;
  std::size_t count_ = 0;  // times last_ came in this run; 0: no run
};

}  // namespace zx::sim
