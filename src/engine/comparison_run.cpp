#include "engine/comparison_run.h"

namespace quorlin {

void run_comparison(RunContext& ctx) { (void)ctx; }

}  // namespace quorlin
