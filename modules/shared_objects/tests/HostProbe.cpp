// An empty library that tests copy into a sandbox folder and give the
// director as its instance: that folder then stands for the host program's
// folder, where the bars find their skin pictures and files.
extern "C" int commons_host_probe() { return 1; }
