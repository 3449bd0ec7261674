# The two entry points; everything else lives in scripts/ and CMake.
.PHONY: test demo
test:
	scripts/test.sh
demo:
	scripts/demo.sh
