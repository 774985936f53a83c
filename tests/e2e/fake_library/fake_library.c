/* A shared library with the run-time name of one the converter opens on
   first use, but without any of its functions: what the converter finds
   when an installation's copy is broken or of another version. */
int paginor_fake_library_marker(void) {
    return 0;
}
