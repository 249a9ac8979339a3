#include <cstdio>
int main() { std::puts("listening on 0"); return 1; }
