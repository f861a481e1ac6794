// Built only by the layers test: includes a header of a library its target does not link,
// which must not compile.
#include MORVA_PROBE_HEADER

int main() {
    return 0;
}
