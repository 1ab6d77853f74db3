// corvane-setup [DIR]: writes a first "SYSPAR.FFT" with the default settings.
int main() { return 0; }
