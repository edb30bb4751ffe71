// A minimal library whose only purpose is to be a small, real ELF seed.
extern "C" int fuzzSeed() {
    return 1;
}
