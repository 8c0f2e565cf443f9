#pragma once
// The stock side as a child process (onig-stock), and what differs between
// the two sides' answers.
#include <string>
#include <sys/types.h>
#include <vector>

#include "exchange.hpp"

namespace onig_check {

class StockProcess {
 public:
  explicit StockProcess(const std::string& program);
  ~StockProcess();
  StockProcess(const StockProcess&) = delete;
  StockProcess& operator=(const StockProcess&) = delete;

  bool running() const { return to_ != nullptr; }
  // Sends the request; the answer is read by `answer`, so that our side can
  // search meanwhile. Answers come in the order of the requests.
  void ask(const Request& request);
  // false when the child is gone (it crashed, or never started).
  bool answer(std::vector<Outcome>& outcomes);

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

// The first outcome that differs, shown with the pattern and text; "" when none.
std::string first_difference(const Request& request, const std::vector<Outcome>& ours,
                             const std::vector<Outcome>& stock);

// The differential fuzzer's comparison (ours_set.cpp): each pattern alone,
// or the set whole, within a range and with its far tries made again, with
// the allowances of exchange.hpp; what differs first (or that onig-stock
// stopped), else "".
std::string compare_with_stock(StockProcess& stock, const Request& request);

}  // namespace onig_check
