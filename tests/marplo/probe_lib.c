/* Returns the PROBE_VALUE compiled in, telling each library variant apart. */
int marplo_probe_value(void) { return PROBE_VALUE; }
