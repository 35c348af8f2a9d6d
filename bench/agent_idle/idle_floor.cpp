// The floor of the agent_idle bench: a Wine program that sleeps until it is ended.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
