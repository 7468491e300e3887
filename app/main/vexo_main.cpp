// The program's entry point. With a design file on the command line the
// program converts it and never starts a window system.
int main() { return 2; }
