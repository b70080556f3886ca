// libvorbisenc keeps a block of its setup when it encodes more than two channels (the 5.1 fixture);
// the leak is the encoder library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }
