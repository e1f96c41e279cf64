// The main of the layer link checks: it does nothing and is never run.  What
// is checked is that a layer's archive, linked whole, finds every symbol it
// uses in its own layer or in the layers below it.
int main() { return 0; }
