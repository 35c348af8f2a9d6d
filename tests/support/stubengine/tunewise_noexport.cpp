// A tunewise.dll without the parameter update's entry point, for the dispatcher's binding test.
extern "C" int UpdateParamMissing(void) { return 0; }
