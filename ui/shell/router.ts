import { createRouter, createWebHashHistory, type Router } from "vue-router";
import { routes, titleSuffix } from "./routes";

export function createAppRouter(): Router {
  const router = createRouter({
    history: createWebHashHistory(),
    routes,
    scrollBehavior: () => ({ top: 0 }),
  });
  router.afterEach((to) => {
    if (typeof to.name === "string") document.title = to.name + titleSuffix;
  });
  return router;
}
