// The gyx program: everything happens in the driver's run().
#include <cstdio>

int main() {
  std::fputs("error: the analysis is not available yet\n", stderr);
  return 1;
}
