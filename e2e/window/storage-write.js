localStorage.setItem("plumobudget.e2e", EXPECTED.token);
check(localStorage.getItem("plumobudget.e2e") === EXPECTED.token, "not stored");
return { failures };
