# The entry points; everything else lives in scripts/ and CMake.
.PHONY: test demo format
test:
	scripts/test.sh
demo:
	scripts/demo.sh
# Applies .clang-format to every source; scripts/check-format.sh is the CI check.
format:
	scripts/format.sh
