#include <cstdio>
int main() { std::puts("Armorfall 1.0"); return 0; }
