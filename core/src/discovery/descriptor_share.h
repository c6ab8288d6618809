// How many descriptors a step of discovery may keep open for later use.
#pragma once

namespace gyx {

// The soft limit on the process's open descriptors divided by `divisor`,
// less `reserve`, clamped to [0, `most`]; `most` when there is no limit and
// 0 when the limit cannot be read. Discovery keeps directories open only
// within such shares, so the rest of the run never runs short of
// descriptors, and under a low limit it keeps none.
long descriptor_share(long divisor, long reserve, long most);

}  // namespace gyx
