const got = localStorage.getItem("plumobudget.e2e");
check(got === EXPECTED.token, "after restart: " + got);
return { failures };
